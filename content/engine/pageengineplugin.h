#pragma once

#include "webpagesurface.h"

#include <QObject>

namespace cb {

// The engine module's entry: the plugin object a program gets from QPluginLoader. Registers the page
// scheme when it is made, which comes before the engine starts.
class PageEnginePlugin : public QObject, public WebPageEngine
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID CB_PAGE_ENGINE_IID)
    Q_INTERFACES(cb::PageEngine)
public:
    explicit PageEnginePlugin(QObject* parent = nullptr);
};

} // namespace cb
