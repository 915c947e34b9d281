; LODSW with SI at FFFFh.
CPU 8086
ORG 100h
  mov si, 0FFFFh
  lodsw
  mov ax, 4C00h
  int 21h
