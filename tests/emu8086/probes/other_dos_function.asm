; Prints through DOS before it exits.
CPU 8086
ORG 100h
  mov ah, 2
  int 21h
  mov ax, 4C00h
  int 21h
