/*
 * Gathers the economy's four registration functions behind one flag, so that repeated calls
 * register nothing twice.
 */
#include "economy/EconomyTypes.h"

#include "economy/MoneyManager.h"
#include "economy/MoneyPack.h"
#include "economy/MoneyPool.h"
#include "economy/addmoney.h"

namespace sb {

void RegisterEconomyTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterMoneyManagerTypes();
    RegisterMoneyPoolTypes();
    RegisterMoneyPackTypes();
    RegisterAddmoneyTypes();
}

}  // namespace sb
