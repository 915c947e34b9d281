; Exits with the low byte of the sum of AX, BX, CX, DX, SI, DI and BP as they came.
CPU 8086
ORG 100h
  add ax, bx
  add ax, cx
  add ax, dx
  add ax, si
  add ax, di
  add ax, bp
  mov ah, 4Ch
  int 21h
