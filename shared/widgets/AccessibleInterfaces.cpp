/*
 * Registers both factories with QAccessible from a static's initialiser, so that later calls skip
 * the lambda and install nothing twice.
 */
#include "widgets/AccessibleInterfaces.h"

#include "widgets/ComboBoxAccessible.h"
#include "widgets/LiveStatus.h"

#include <QAccessible>

namespace brenlow {

void useAccessibleInterfaces() {
    static const bool installed = [] {
        QAccessible::installFactory(&comboBoxAccessible);
        QAccessible::installFactory(&liveStatusAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace brenlow
