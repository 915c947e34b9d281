; LEA with a register operand.
CPU 8086
ORG 100h
  db 8Dh, 0C0h
  mov ax, 4C00h
  int 21h
