; Writes 65,520 bytes to standard error over and over.
CPU 8086
ORG 100h
again:
  mov ah, 40h
  mov bx, 2
  mov cx, 0FFF0h
  xor dx, dx
  int 21h
  jmp again
