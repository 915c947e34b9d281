; MOVSW with DI at FFFFh (the source is fine).
CPU 8086
ORG 100h
  mov si, 8000h
  mov di, 0FFFFh
  movsw
  mov ax, 4C00h
  int 21h
