; MOV CS, AX (8Eh /1), which only an 8086 runs.
CPU 8086
ORG 100h
  db 8Eh, 0C8h
  mov ax, 4C00h
  int 21h
