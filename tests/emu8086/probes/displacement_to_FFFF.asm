; A word read whose offset wraps to FFFFh through base plus displacement.
CPU 8086
ORG 100h
  mov bx, 0FFF0h
  mov si, 0Eh
  mov ax, [bx+si+1]
  mov ax, 4C00h
  int 21h
