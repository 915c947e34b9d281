; The 386 operand-size prefix (66h).
CPU 386
ORG 100h
  mov eax, 4C00h
  int 21h
