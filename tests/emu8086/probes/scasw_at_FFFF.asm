; SCASW with DI at FFFFh.
CPU 8086
ORG 100h
  mov di, 0FFFFh
  scasw
  mov ax, 4C00h
  int 21h
