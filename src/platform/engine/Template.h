#pragma once
// Templates: JSON entity trees with components and their designer fields, compiled once and
// instantiated many times. Scenes use the same node format.
//
// Node: {"name", "tag", "layer", "active", "position", "rotation" (Euler degrees), "scale",
//        "components": [{"type": "Name", "enabled": true, <fields>}], "children": [nodes]}
// A child may instead instantiate another template:
//        {"template": "templates/x", "name", "tag", "layer", "active", "position", "rotation",
//         "scale", "set": {"ComponentType": {<fields>}}}
// References to entities of the same tree are paths: "#" is the tree's root, "#Weapon/Hitbox"
// a descendant. In a scene, the first name is a root entity of the scene.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Assets.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Registry.h"

struct TemplateNode {
    std::string name = "Entity";
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale{1, 1, 1};

    struct Deferred {
        const void* fieldDef;
        Json value;
        bool outerScope;  // written by the enclosing file's "set", so resolved there
    };
    struct Comp {
        const ComponentInfo* info = nullptr;
        bool enabled = true;
        std::vector<std::function<void(Component&)>> setters;
        std::vector<Deferred> deferred;
    };
    std::vector<Comp> components;
    std::vector<std::shared_ptr<TemplateNode>> children;

    // An instance of another template: build that tree, then apply this node's overrides.
    std::shared_ptr<const TemplateNode> instanceOf;
    struct Overrides {
        bool name = false, tag = false, layer = false, active = false;
        bool position = false, rotation = false, scale = false;
    } overrides;
    std::string file;  // where the node was written, for messages
};

struct SceneDefinition {
    std::vector<std::shared_ptr<TemplateNode>> roots;
    std::string file;
};

class TemplateLibrary {
public:
    static TemplateLibrary& Get();

    // Compiles (once) and returns the template; on failure returns null and sets `error`
    // to a line naming the file, the path and the name at fault.
    std::shared_ptr<const TemplateNode> Load(const std::string& id, std::string& error);
    std::shared_ptr<const SceneDefinition> LoadScene(const std::string& id, std::string& error);
    // In-memory templates and scenes for tests; replace any cached one with the same id.
    void Define(const std::string& id, const Json& node);
    void DefineScene(const std::string& id, const Json& scene);
    bool Exists(const std::string& id) const;
    void ClearCache();

private:
    std::shared_ptr<TemplateNode> CompileNode(const Json& j, const std::string& file,
                                              const std::string& where,
                                              std::vector<std::string>& errors, int depth);
    void ValidatePaths(const TemplateNode& scopeRoot, const std::vector<std::string>& paths,
                       const std::string& file, std::vector<std::string>& errors,
                       const std::vector<std::shared_ptr<TemplateNode>>* sceneRoots);

    std::unordered_map<std::string, std::shared_ptr<const TemplateNode>> templates_;
    std::unordered_map<std::string, std::shared_ptr<const SceneDefinition>> scenes_;
    std::unordered_map<std::string, Json> defined_;
    std::unordered_map<std::string, Json> definedScenes_;
    std::vector<std::string> loading_;  // cycle detection
};

// Builds a tree from a template under `parent` (or at the root) with the given world pose.
// Null, with an error line, when the template cannot be loaded.
Entity* Instantiate(const std::string& templateId, Vector3 position = {}, Quaternion rotation = {},
                    Entity* parent = nullptr);
Entity* Instantiate(const TemplateRef& ref, Vector3 position = {}, Quaternion rotation = {},
                    Entity* parent = nullptr);
inline Entity* Instantiate(const char* templateId, Vector3 position = {}, Quaternion rotation = {},
                           Entity* parent = nullptr) {
    return Instantiate(std::string(templateId), position, rotation, parent);
}
// Builds a new copy of an entity that came from a template or scene, with the designer's
// values of that node (runtime changes to the original are not copied).
Entity* Instantiate(const Entity* original, Vector3 position, Quaternion rotation,
                    Entity* parent = nullptr);
Entity* Instantiate(const Entity* original, Entity* parent);
Entity* InstantiateNode(Engine& engine, const std::shared_ptr<const TemplateNode>& node,
                        Entity* parent, const Vector3* position, const Quaternion* rotation,
                        std::vector<std::string>* errors = nullptr);
// Builds a scene's entities into the engine (used by the scene build list).
bool BuildScene(Engine& engine, const SceneDefinition& scene, std::vector<std::string>* errors);

// Entity and component references in designer fields.
template <class T>
struct HoldsRefs<Ref<T>> : std::true_type {};

template <class T>
struct Codec<Ref<T>> {
    static Json Write(const Ref<T>&) { return nullptr; }
    static bool Read(Ref<T>& v, const Json& j, ReadContext& ctx) {
        if (j.is_null()) {
            v = nullptr;
            return true;
        }
        if (!j.is_string() || j.get<std::string>().empty() || j.get<std::string>()[0] != '#') {
            ctx.Problem(
                "expected a reference like \"#Child/Path\", found " +
                (j.is_string() ? "'" + j.get<std::string>() + "'" : std::string(JsonTypeName(j))));
            return false;
        }
        std::string path = j.get<std::string>();
        if (!ctx.resolver) {
            if (ctx.refPaths) ctx.refPaths->push_back(path);
            v = nullptr;
            return true;
        }
        Entity* e = ctx.resolver->ResolvePath(path);
        if (!e) {
            ctx.Problem("no entity at '" + path + "'");
            return false;
        }
        if constexpr (std::is_same_v<T, Entity>) {
            v = e;
        } else {
            T* c = e->GetComponent<T>();
            if (!c) {
                ctx.Problem("entity at '" + path + "' has no component of the expected type");
                return false;
            }
            v = c;
        }
        return true;
    }
};

// A designer-wired call: {"target": "#Path", "op": "DoSomething", "arg": value,
// "component": "OptionalTypeName"}. The target must have a component with that operation.
struct OpBinding {
    Ref<Entity> target;
    std::string op;
    OpArg arg;
    std::string component;
    // Calls the operation on the target's first component that has it (or the named one).
    bool Invoke(const OpArg* overrideArg = nullptr) const;
};
template <>
struct HoldsRefs<OpBinding> : std::true_type {};
template <>
struct Codec<OpBinding> {
    static Json Write(const OpBinding&) { return nullptr; }
    static bool Read(OpBinding& b, const Json& j, ReadContext& ctx);
};
