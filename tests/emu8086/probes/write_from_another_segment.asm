; Writes a buffer that lies outside the program's own segment.
CPU 8086
ORG 100h
  mov ax, 1000h
  mov ds, ax
  mov ah, 40h
  mov bx, 1
  mov cx, 4
  xor dx, dx
  int 21h
  mov ax, 4C00h
  int 21h
