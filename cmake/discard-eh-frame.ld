/* Added to the linker's default script (-T with INSERT). The C runtime's objects carry
   DWARF unwind tables (.eh_frame) for exceptions, which the launcher does not use: the
   runtime registers them only when libgcc's DLL is already loaded in the process, and
   libgcc skips a table that is absent. Discarded here, before the default script places
   them, they leave no gap between the sections, as Windows requires. */
SECTIONS
{
    /DISCARD/ : { *(.eh_frame*) }
}
INSERT BEFORE .text;
