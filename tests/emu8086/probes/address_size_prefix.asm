; The 386 address-size prefix (67h).
CPU 386
ORG 100h
  mov al, [ebx]
  mov ax, 4C00h
  int 21h
