; A folder, read as an empty file without an error.
.include "folder.s"
