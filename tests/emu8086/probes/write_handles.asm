; Writes "out" to standard output and "err" to standard error, then exits with 0.
CPU 8086
ORG 100h
  mov ah, 40h
  mov bx, 1
  mov cx, 3
  mov dx, out_text
  int 21h
  mov ah, 40h
  mov bx, 2
  mov cx, 3
  mov dx, err_text
  int 21h
  mov ax, 4C00h
  int 21h
out_text: db "out"
err_text: db "err"
