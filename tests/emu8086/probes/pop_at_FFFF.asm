; A pop with SP at FFFFh reads the word at FFFFh.
CPU 8086
ORG 100h
  mov sp, 0FFFFh
  pop ax
  mov ax, 4C00h
  int 21h
