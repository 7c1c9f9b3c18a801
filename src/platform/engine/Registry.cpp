/*
 * Stores component descriptions and finds them by name or C++ type; CallOperation uses them to
 * turn an operation's name into a call.
 */
#include "platform/engine/Registry.h"

#include <algorithm>

ComponentRegistry& ComponentRegistry::Get() {
    // Built on first use, so static registrars can run in any order.
    static ComponentRegistry r;
    return r;
}

void ComponentRegistry::Add(ComponentInfo info) {
    auto p = std::make_unique<ComponentInfo>(std::move(info));
    // The maps point at heap entries owned by infos_, so growth of that vector leaves them valid.
    byName_[p->name] = p.get();
    byType_[p->type] = p.get();
    infos_.push_back(std::move(p));
}

const ComponentInfo* ComponentRegistry::Find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const ComponentInfo* ComponentRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> out;
    for (const auto& i : infos_)
        out.push_back(i->name);
    std::sort(out.begin(), out.end());
    return out;
}

bool CallOperation(Component& target, const std::string& op, const OpArg& arg) {
    const ComponentInfo* info = target.info();
    const OpEntry* e = info ? info->FindOp(op) : nullptr;
    if (!e) {
        Log::Error("'" + op + "' is not an operation of " +
                   (info ? info->name : std::string("this component")));
        return false;
    }
    // An argument of another type arrives as a default value: int 3 reaches a float operation as
    // 0.
    e->call(target, arg);
    return true;
}
