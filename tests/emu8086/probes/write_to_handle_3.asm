; Writes to handle 3, which no .COM may take for standard output or error.
CPU 8086
ORG 100h
  mov ah, 40h
  mov bx, 3
  mov cx, 1
  mov dx, 100h
  int 21h
  mov ax, 4C00h
  int 21h
