; A write at FFFF:0010 lands on the vector table.
CPU 8086
ORG 100h
  mov ax, 0FFFFh
  mov es, ax
  mov byte [es:0010h], 1
  mov ax, 4C00h
  int 21h
