; A word at offset FFFEh lies inside its segment.
CPU 8086
ORG 100h
  mov bx, 0FFFEh
  mov ax, [bx]
  mov ax, 4C00h
  int 21h
