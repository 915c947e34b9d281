; REP in front of MUL, which an 8086 takes as a sign change.
CPU 8086
ORG 100h
  db 0F3h
  mul bx
  mov ax, 4C00h
  int 21h
