; Exits with 1 when SP is FFFEh over a zero word, as DOS starts a .COM.
CPU 8086
ORG 100h
  xor al, al
  cmp sp, 0FFFEh
  jne .done
  mov bx, sp
  cmp word [bx], 0
  jne .done
  inc al
.done:
  mov ah, 4Ch
  int 21h
