ZAMPREP.MO: the magneto-optical drives that need their own handling.
Each entry is the drive's vendor (8 characters) and product (16 characters)
exactly as the drive reports them, blanks included, followed at once by its
kind letter:
  S, H  format page 20h, no block descriptor
  M     the drive's page 2Ah is sent before a format
  R     the format page in mode 1; no reassignment during scans
Anything else in this file (like these lines) is ignored.

ZAMSIM  DEMO MO 650 S   S
ZAMSIM  DEMO MO 230 M   M

The optical drives of the example machines (examples/optical-kinds.ini):
ZAMSIM  EXAMPLE MO S    S
ZAMSIM  EXAMPLE MO H    H
ZAMSIM  EXAMPLE MO M    M
ZAMSIM  EXAMPLE MO R    R
ZAMSIM  EXAMPLE MO M EBCM
