; Exits with the PSP byte whose offset the word at the end of the program holds (the test patches it).
CPU 8086
ORG 100h
  mov bx, [offset_to_read]
  mov al, [bx]
  mov ah, 4Ch
  int 21h
offset_to_read: dw 0
