; Exits with the byte of the environment block whose offset the word at the end of the program holds.
CPU 8086
ORG 100h
  mov es, [2Ch]
  mov bx, [offset_to_read]
  mov al, [es:bx]
  mov ah, 4Ch
  int 21h
offset_to_read: dw 0
