; Opcode 82h, the undocumented alias of 80h.
CPU 8086
ORG 100h
  db 82h, 0C0h, 01h
  mov ax, 4C00h
  int 21h
