; An FPU instruction (no coprocessor is promised).
CPU 8086
ORG 100h
  fninit
  mov ax, 4C00h
  int 21h
