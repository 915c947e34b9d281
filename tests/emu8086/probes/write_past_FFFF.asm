; Writes a buffer whose bytes pass offset FFFFh of the program's segment.
CPU 8086
ORG 100h
  mov ah, 40h
  mov bx, 1
  mov cx, 10h
  mov dx, 0FFF8h
  int 21h
  mov ax, 4C00h
  int 21h
