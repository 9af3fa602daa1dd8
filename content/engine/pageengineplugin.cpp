/*
 * Making the plugin registers the page scheme; repeated registrations do nothing.
 */
#include "pageengineplugin.h"

#include "pagescheme.h"

namespace cb {

PageEnginePlugin::PageEnginePlugin(QObject* parent)
    : QObject(parent)
{
    registerPageScheme();
}

} // namespace cb
