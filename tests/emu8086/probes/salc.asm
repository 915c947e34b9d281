; The undocumented SALC (D6h).
CPU 8086
ORG 100h
  db 0D6h
  mov ax, 4C00h
  int 21h
