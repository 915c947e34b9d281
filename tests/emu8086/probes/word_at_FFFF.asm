; A word read at offset FFFFh.
CPU 8086
ORG 100h
  mov bx, 0FFFFh
  mov ax, [bx]
  mov ax, 4C00h
  int 21h
