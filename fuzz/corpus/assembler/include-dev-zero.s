; Reads without end.
.include "/dev/zero"
