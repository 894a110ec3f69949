/*
 * All three functions take a model and leave it unchanged.
 */
#include "Generator.h"

void applyFactoryPreset (pl::Model&, int) {}
void generateIntoModel (pl::Model&, int, float) {}
void applyBankOperation (pl::Model&, int, uint64_t) {}
