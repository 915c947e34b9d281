; LES reads a double word from FFFEh, whose segment word starts at 0000h.
CPU 8086
ORG 100h
  mov bx, 0FFFEh
  les ax, [bx]
  mov ax, 4C00h
  int 21h
