; CMPSW with SI at FFFFh.
CPU 8086
ORG 100h
  mov si, 0FFFFh
  mov di, 8000h
  cmpsw
  mov ax, 4C00h
  int 21h
