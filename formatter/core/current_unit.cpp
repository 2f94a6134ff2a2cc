// The formatter's global records: the selected unit and the boot drive.
#include "formatter/core/current_unit.h"

UnitRecord CurrentUnit = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF, 0xFF};
uint16_t bootDrive = 0;

void ResetCurrentUnit() { CurrentUnit = UnitRecord{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF, 0xFF}; }
