; REP STOSB over as many bytes as the word at the program's end says (the
; test patches it).
CPU 8086
ORG 100h
  cld
  mov cx, [iterations]
  mov di, 8000h
  rep stosb
  mov ax, 4C00h
  int 21h
iterations: dw 0
