; REP MOVSB with an ES override of the source.
CPU 8086
ORG 100h
  mov cx, 1
  mov si, 8000h
  mov di, 8002h
  rep es movsb
  mov ax, 4C00h
  int 21h
