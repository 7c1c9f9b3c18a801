#pragma once
// The component registry: every component type that templates, scenes or bindings name is
// registered once, in its own .cpp, with its designer fields and the operations that
// animation events, buttons and delayed calls may call by name.
//
//   VC_REGISTER_COMPONENT(GUI_MessageManager) {
//       return ComponentDef<GUI_MessageManager>("GUI_MessageManager")
//           .Field("panelMain", &GUI_MessageManager::panelMain)
//           .Op("DoSelectYes", &GUI_MessageManager::DoSelectYes);
//   }

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/json/Reflect.h"

// Argument of a by-name call: none, or one value a designer can write in a binding.
using OpArg = std::variant<std::monostate, bool, int, float, std::string>;

struct OpEntry {
    std::string name;
    enum class Arg { None, Bool, Int, Float, String } arg = Arg::None;
    std::function<void(Component&, const OpArg&)> call;
};

struct ComponentInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::function<bool(const Component*)> isInstance;
    // Compiles a JSON object of designer fields: plain fields become setters; fields that
    // hold entity references are re-read once the tree exists.
    struct Compiled {
        std::vector<std::function<void(Component&)>> setters;
        std::vector<std::pair<const void*, Json>> deferred;  // field def, value
    };
    std::function<Compiled(const Json&, ReadContext&)> compile;
    std::function<void(Component&, const void* fieldDef, const Json&, ReadContext&)> readDeferred;
    std::vector<OpEntry> ops;

    const OpEntry* FindOp(const std::string& op) const {
        for (const auto& o : ops)
            if (o.name == op) return &o;
        return nullptr;
    }
};

class ComponentRegistry {
public:
    static ComponentRegistry& Get();
    void Add(ComponentInfo info);
    const ComponentInfo* Find(const std::string& name) const;
    const ComponentInfo* Find(std::type_index type) const;
    std::vector<std::string> Names() const;

private:
    std::vector<std::unique_ptr<ComponentInfo>> infos_;
    std::unordered_map<std::string, ComponentInfo*> byName_;
    std::unordered_map<std::type_index, ComponentInfo*> byType_;
};

template <class T>
class ComponentDef {
public:
    explicit ComponentDef(std::string name) : name_(std::move(name)) {}

    template <class M, class B>
    ComponentDef&& Field(const char* name, M B::*member) && {
        fields_.Field(name, member);
        return std::move(*this);
    }
    ComponentDef&& Op(const char* name, void (T::*fn)()) && {
        ops_.push_back({name, OpEntry::Arg::None,
                        [fn](Component& c, const OpArg&) { (static_cast<T&>(c).*fn)(); }});
        return std::move(*this);
    }
    ComponentDef&& Op(const char* name, void (T::*fn)(bool)) && {
        return AddArg<bool>(name, OpEntry::Arg::Bool, fn);
    }
    ComponentDef&& Op(const char* name, void (T::*fn)(int)) && {
        return AddArg<int>(name, OpEntry::Arg::Int, fn);
    }
    ComponentDef&& Op(const char* name, void (T::*fn)(float)) && {
        return AddArg<float>(name, OpEntry::Arg::Float, fn);
    }
    ComponentDef&& Op(const char* name, void (T::*fn)(std::string)) && {
        return AddArg<std::string>(name, OpEntry::Arg::String, fn);
    }
    // Takes the fields and operations of a registered base class.
    template <class B>
    ComponentDef&& Inherit(const ComponentDef<B>& base) && {
        static_assert(std::is_base_of_v<B, T>);
        // The base's fields come first, then whatever this class already declared.
        FieldTable<T> merged = FieldTable<T>().template InheritFrom<B>(base.fields());
        fields_ = std::move(merged).Append(fields_);
        for (const auto& op : base.ops())
            ops_.push_back(op);
        return std::move(*this);
    }

    const FieldTable<T>& fields() const { return fields_; }
    const std::vector<OpEntry>& ops() const { return ops_; }

    ComponentInfo Build(bool abstract = false) const {
        ComponentInfo info;
        info.name = name_;
        info.type = typeid(T);
        if constexpr (!std::is_abstract_v<T>) {
            if (!abstract) info.create = [] { return std::make_unique<T>(); };
        }
        info.isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
        auto fields = std::make_shared<FieldTable<T>>(fields_);
        info.compile = [fields](const Json& j, ReadContext& ctx) {
            ComponentInfo::Compiled out;
            if (!j.is_object()) {
                ctx.Problem("component fields must be an object");
                return out;
            }
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (it.key() == "type" || it.key() == "enabled") continue;
                ReadContext::Scope s(ctx, it.key());
                const auto* f = fields->Find(it.key());
                if (!f) {
                    ctx.Problem("unknown field");
                    continue;
                }
                auto setter = f->compile(it.value(), ctx);  // validates, collects "#" paths
                if (f->holdsRefs) {
                    out.deferred.push_back({f, it.value()});
                } else if (setter) {
                    out.setters.push_back([setter](Component& c) { setter(static_cast<T&>(c)); });
                }
            }
            return out;
        };
        info.readDeferred = [](Component& c, const void* def, const Json& j, ReadContext& ctx) {
            const auto* f = static_cast<const typename FieldTable<T>::FieldDef*>(def);
            ReadContext::Scope s(ctx, f->name);
            f->read(static_cast<T&>(c), j, ctx);
        };
        info.ops = ops_;
        return info;
    }

private:
    template <class A, class Fn>
    ComponentDef&& AddArg(const char* name, OpEntry::Arg kind, Fn fn) {
        ops_.push_back({name, kind, [fn](Component& c, const OpArg& a) {
                            if (const A* v = std::get_if<A>(&a))
                                (static_cast<T&>(c).*fn)(*v);
                            else
                                (static_cast<T&>(c).*fn)(A{});
                        }});
        return std::move(*this);
    }

    std::string name_;
    FieldTable<T> fields_;
    std::vector<OpEntry> ops_;
};

struct ComponentRegistrar {
    explicit ComponentRegistrar(ComponentInfo info) {
        ComponentRegistry::Get().Add(std::move(info));
    }
};

#define VC_CONCAT_(a, b) a##b
#define VC_CONCAT(a, b) VC_CONCAT_(a, b)

// Registers T with the definition returned by the block that follows.
#define VC_REGISTER_COMPONENT(T)                                                       \
    static ComponentDef<T> VC_CONCAT(vcDescribe_, T)();                                \
    static const ComponentRegistrar VC_CONCAT(vcRegistrar_,                            \
                                              T){VC_CONCAT(vcDescribe_, T)().Build()}; \
    static ComponentDef<T> VC_CONCAT(vcDescribe_, T)()

// Calls an operation by name on a component; an unknown name logs an error.
bool CallOperation(Component& target, const std::string& op, const OpArg& arg = {});
