; Writes ten bytes to standard output and exits with the count DOS says it
; wrote, or with 80h plus the error code when the call fails (CF set).
CPU 8086
ORG 100h
  mov ah, 40h
  mov bx, 1
  mov cx, 10
  mov dx, text
  int 21h
  jnc .done
  or al, 80h
.done:
  mov ah, 4Ch
  int 21h
text: db "0123456789"
