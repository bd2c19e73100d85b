; Includes itself twice: 2^16 reads of this file.
.include "main.s"
.include "main.s"
