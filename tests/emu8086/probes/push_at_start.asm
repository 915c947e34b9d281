; A word pushed where DOS left SP, at FFFCh.
CPU 8086
ORG 100h
  push ax
  mov ax, 4C00h
  int 21h
