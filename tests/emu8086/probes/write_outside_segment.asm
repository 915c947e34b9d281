; A byte written to another segment.
CPU 8086
ORG 100h
  mov ax, 7000h
  mov es, ax
  mov byte [es:0], 1
  mov ax, 4C00h
  int 21h
