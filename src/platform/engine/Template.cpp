/*
 * Turns JSON descriptions of entities into live entity trees in two stages. Load and LoadScene
 * compile the JSON into cached TemplateNode trees, checking member names, components and reference
 * paths on the way. Build then walks such a tree, creates entities and components and runs the
 * compiled setters, while fields that need a resolver are queued. ResolveDeferred reads the queue
 * once the whole tree exists, and Engine::Place comes after that, so the order build, resolve,
 * place must be kept. The last part reads and invokes bindings, which name an operation on a
 * target entity.
 */
#include "platform/engine/Template.h"

#include <filesystem>

#include "platform/engine/Log.h"

// ---- asset paths ----------------------------------------------------------------------------

namespace {
// The environment variable, when set and not empty, wins over the directory built into the
// program. It is read once, on first use; after that only SetRoot changes the root.
std::string& RootStorage() {
    static std::string root = [] {
        if (const char* env = std::getenv("VIALCASTER_ASSETS"); env && *env)
            return std::string(env);
        return std::string(VIALCASTER_ASSETS_DIR);
    }();
    return root;
}
}  // namespace

const std::string& AssetPaths::Root() {
    return RootStorage();
}
void AssetPaths::SetRoot(std::string root) {
    RootStorage() = std::move(root);
}
std::string AssetPaths::JsonFile(const std::string& id) {
    return Root() + "/" + id + ".json";
}

// ---- compiling ------------------------------------------------------------------------------

TemplateLibrary& TemplateLibrary::Get() {
    static TemplateLibrary lib;
    return lib;
}

// Drops the compiled form of this id alone. Templates compiled earlier that include it still hold
// the old node through instanceOf, so call ClearCache when they must pick up the new definition.
void TemplateLibrary::Define(const std::string& id, const Json& node) {
    defined_[id] = node;
    templates_.erase(id);
}

void TemplateLibrary::DefineScene(const std::string& id, const Json& scene) {
    definedScenes_[id] = scene;
    scenes_.erase(id);
}

// Answers without compiling, so a template that exists can still fail to load.
bool TemplateLibrary::Exists(const std::string& id) const {
    return defined_.count(id) || templates_.count(id) ||
           std::filesystem::exists(AssetPaths::JsonFile(id));
}

// Definitions made in memory survive; only compiled results go. Entities and callers holding a
// node by shared_ptr keep it alive.
void TemplateLibrary::ClearCache() {
    templates_.clear();
    scenes_.clear();
}

namespace {

// Reference paths found in one component. They are checked only after the whole tree is compiled,
// because a path may name an entity that comes later in the JSON.
struct PendingPaths {
    TemplateNode* node;
    std::vector<std::string> paths;
    bool outerScope;
};
// The list that the compile running on this thread adds to, or null when there is none. Load can
// run inside another compile, so whoever sets it must put the previous pointer back.
thread_local std::vector<PendingPaths>* g_pendingPaths = nullptr;

// Returns false for an unreadable value as well as for a key that is not part of the pose, so the
// caller sets the override flag only after a successful read. Rotation is written as Euler angles
// and stored as a quaternion.
bool ReadPose(TemplateNode& n, const std::string& key, const Json& v, ReadContext& ctx) {
    if (key == "position") return Codec<Vector3>::Read(n.position, v, ctx);
    if (key == "scale") return Codec<Vector3>::Read(n.scale, v, ctx);
    if (key == "rotation") {
        Vector3 e;
        if (!Codec<Vector3>::Read(e, v, ctx)) return false;
        n.rotation = Quaternion::Euler(e);
        return true;
    }
    return false;
}

void CompileComponentFields(TemplateNode::Comp& comp, const Json& fields, ReadContext& ctx,
                            TemplateNode* node, bool outerScope) {
    std::vector<std::string> paths;
    // The compile call gathers the reference paths here. The vector is local, so the pointer is
    // cleared again before it can outlive it.
    ctx.refPaths = &paths;
    auto compiled = comp.info->compile(fields, ctx);
    ctx.refPaths = nullptr;
    for (auto& s : compiled.setters)
        comp.setters.push_back(std::move(s));
    for (auto& [def, value] : compiled.deferred)
        comp.deferred.push_back({def, value, outerScope});
    if (!paths.empty() && g_pendingPaths)
        g_pendingPaths->push_back({node, std::move(paths), outerScope});
}

// Finds a node by "#A/B" inside a compiled tree.
const TemplateNode* FindNode(const TemplateNode& root, const std::string& path) {
    if (path == "#") return &root;
    std::string_view rest(path);
    rest.remove_prefix(1);
    const TemplateNode* cur = &root;
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view seg = rest.substr(0, slash);
        const TemplateNode* next = nullptr;
        // A child instance without a name of its own answers to its template's name. The
        // template's children are searched before those added by the instance, the same order in
        // which Build creates them. For "#A/B" the first round finds A and leaves "B", the second
        // finds B and ends the loop.
        auto visit = [&](const TemplateNode& parent) {
            for (const auto& ch : parent.children) {
                std::string nm =
                    ch->instanceOf && !ch->overrides.name ? ch->instanceOf->name : ch->name;
                if (nm == seg) {
                    next = ch.get();
                    return;
                }
            }
        };
        if (cur->instanceOf) visit(*cur->instanceOf);
        if (!next) visit(*cur);
        if (!next) return nullptr;
        cur = next;
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    }
    return cur;
}

}  // namespace

// Compiles one entity and, by recursion, its children. Null comes back only for a non-object or
// too deep a tree; other problems are added to errors and a partly filled node is returned, so the
// caller must look at errors before using it. The override flags record which members were
// written, and for an instance Build applies only those over the template's values.
std::shared_ptr<TemplateNode> TemplateLibrary::CompileNode(const Json& j, const std::string& file,
                                                           const std::string& where,
                                                           std::vector<std::string>& errors,
                                                           int depth) {
    auto node = std::make_shared<TemplateNode>();
    node->file = file;
    ReadContext ctx(ReadContext::Mode::Strict, file);
    ctx.path.push_back(where);
    if (!j.is_object()) {
        ctx.Problem(std::string("an entity must be an object, found ") + JsonTypeName(j));
        errors.insert(errors.end(), ctx.errors.begin(), ctx.errors.end());
        return nullptr;
    }
    // The root has depth 0, so depth 32 still passes and 33 is refused. An included template
    // starts again at 0 in Load; endless inclusion is stopped there by the loading_ list.
    if (depth > 32) {
        ctx.Problem("entity tree nested too deeply");
        errors.insert(errors.end(), ctx.errors.begin(), ctx.errors.end());
        return nullptr;
    }
    // Handled ahead of the member loop, since "name", "components" and "set" depend on it and the
    // loop may meet them first. When the template cannot be loaded, instanceOf stays null and the
    // loop still runs, so further problems are collected too.
    bool isInstance = j.contains("template");
    if (isInstance) {
        const Json& t = j["template"];
        if (!t.is_string()) {
            ReadContext::Scope s(ctx, "template");
            ctx.Problem("expected a template id");
        } else {
            std::string err;
            node->instanceOf = Load(t.get<std::string>(), err);
            if (!node->instanceOf) {
                ReadContext::Scope s(ctx, "template");
                ctx.Problem(err);
            } else {
                node->name = node->instanceOf->name;
            }
        }
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        ReadContext::Scope s(ctx, key);
        if (key == "template") continue;
        if (key == "name") {
            if (Codec<std::string>::Read(node->name, v, ctx)) node->overrides.name = true;
        } else if (key == "tag") {
            if (Codec<std::string>::Read(node->tag, v, ctx)) node->overrides.tag = true;
        } else if (key == "layer") {
            if (Codec<int>::Read(node->layer, v, ctx)) {
                if (node->layer < 0 || node->layer > 31) ctx.Problem("layer must be 0 to 31");
                node->overrides.layer = true;
            }
        } else if (key == "active") {
            if (Codec<bool>::Read(node->active, v, ctx)) node->overrides.active = true;
        } else if (key == "position" || key == "rotation" || key == "scale") {
            if (ReadPose(*node, key, v, ctx)) {
                if (key == "position") node->overrides.position = true;
                if (key == "rotation") node->overrides.rotation = true;
                if (key == "scale") node->overrides.scale = true;
            }
        } else if (key == "components" && !isInstance) {
            // Only a plain entity lists components. On an instance this key falls through to the
            // unknown member problem, as "set" does on a plain entity.
            if (!v.is_array()) {
                ctx.Problem("expected an array of components");
                continue;
            }
            for (size_t i = 0; i < v.size(); ++i) {
                const Json& cj = v[i];
                // The type is added to the index in the error path, for example "[1](Gate)". It
                // stays empty when the entry is no object or its type is no string, and such an
                // entry is reported and skipped.
                std::string type = cj.is_object() && cj.contains("type") && cj["type"].is_string()
                                       ? cj["type"].get<std::string>()
                                       : std::string();
                ReadContext::Scope cs(
                    ctx, "[" + std::to_string(i) + "]" + (type.empty() ? "" : "(" + type + ")"));
                if (type.empty()) {
                    ctx.Problem("component without a \"type\"");
                    continue;
                }
                TemplateNode::Comp comp;
                comp.info = ComponentRegistry::Get().Find(type);
                if (!comp.info) {
                    ctx.Problem("unknown component '" + type + "'");
                    continue;
                }
                // A registered type may have no create function; Build calls create for each
                // listed component, so such a type has to be refused here.
                if (!comp.info->create) {
                    ctx.Problem("component '" + type + "' cannot be created on its own");
                    continue;
                }
                if (cj.contains("enabled")) {
                    ReadContext::Scope es(ctx, "enabled");
                    Codec<bool>::Read(comp.enabled, cj["enabled"], ctx);
                }
                CompileComponentFields(comp, cj, ctx, node.get(), false);
                node->components.push_back(std::move(comp));
            }
        } else if (key == "set" && isInstance) {
            if (!v.is_object()) {
                ctx.Problem("expected {\"ComponentType\": {fields}}");
                continue;
            }
            for (auto ci = v.begin(); ci != v.end(); ++ci) {
                ReadContext::Scope cs(ctx, ci.key());
                TemplateNode::Comp comp;
                comp.info = ComponentRegistry::Get().Find(ci.key());
                if (!comp.info) {
                    ctx.Problem("unknown component '" + ci.key() + "'");
                    continue;
                }
                bool present = false;
                // If the template failed to load there is nothing to compare with, so the missing
                // component is not reported on top of the load error.
                if (node->instanceOf)
                    for (const auto& c : node->instanceOf->components)
                        present = present || c.info == comp.info;
                if (!present && node->instanceOf) {
                    ctx.Problem("the template has no component '" + ci.key() + "' to set");
                    continue;
                }
                // This entry creates no component later: Build finds the one the template already
                // made, by its info pointer, and runs these setters on it.
                CompileComponentFields(comp, ci.value(), ctx, node.get(), true);
                node->components.push_back(std::move(comp));
            }
        } else if (key == "children") {
            if (!v.is_array()) {
                ctx.Problem("expected an array of entities");
                continue;
            }
            for (size_t i = 0; i < v.size(); ++i) {
                // The child gets its own ReadContext, so the path so far is handed down as text. A
                // null child is left out, but its problems are already in errors.
                auto child =
                    CompileNode(v[i], file, ctx.PathString() + "[" + std::to_string(i) + "]",
                                errors, depth + 1);
                if (child) node->children.push_back(std::move(child));
            }
        } else {
            ctx.Problem("unknown entity member");
        }
    }
    // The children have added their problems by now, so a child's error stands before its
    // parent's, and the callers report the first one in the list.
    errors.insert(errors.end(), ctx.errors.begin(), ctx.errors.end());
    return node;
}

// Without sceneRoots a path is looked up from scopeRoot. With them, the first segment picks a root
// by name and the rest is searched below it: "#Gate/Door" gives first "Gate" and sub "#Door",
// while "#Gate" gives sub "#", the root itself. Several roots may share a name; one match among
// them is enough.
void TemplateLibrary::ValidatePaths(const TemplateNode& scopeRoot,
                                    const std::vector<std::string>& paths, const std::string& file,
                                    std::vector<std::string>& errors,
                                    const std::vector<std::shared_ptr<TemplateNode>>* sceneRoots) {
    for (const auto& p : paths) {
        bool found = false;
        if (sceneRoots) {
            std::string rest = p.substr(1);
            std::string first = rest.substr(0, rest.find('/'));
            for (const auto& r : *sceneRoots) {
                std::string nm =
                    r->instanceOf && !r->overrides.name ? r->instanceOf->name : r->name;
                if (nm != first) continue;
                std::string sub =
                    first.size() < rest.size() ? "#" + rest.substr(first.size() + 1) : "#";
                if (FindNode(*r, sub)) found = true;
            }
        } else {
            found = FindNode(scopeRoot, p) != nullptr;
        }
        if (!found) errors.push_back(file + ": reference '" + p + "' names no entity of the tree");
    }
}

namespace {
// The JSON of an asset: defined in memory (tests) or read from its file.
bool ReadSource(const std::unordered_map<std::string, Json>& defined, const std::string& id,
                std::string& file, Json& j, std::string& error) {
    // A definition in memory wins over a file with the same id, and its id then serves as the file
    // name in messages.
    if (auto d = defined.find(id); d != defined.end()) {
        j = d->second;
        file = id;
        return true;
    }
    file = AssetPaths::JsonFile(id);
    auto loaded = LoadJsonFile(file, error);
    if (!loaded) return false;
    j = std::move(*loaded);
    return true;
}
}  // namespace

// Returns the shared compiled template, or null with the first problem in error. Only a tree
// without problems is cached, so a failed id is compiled afresh on the next call.
std::shared_ptr<const TemplateNode> TemplateLibrary::Load(const std::string& id,
                                                          std::string& error) {
    if (auto it = templates_.find(id); it != templates_.end()) return it->second;
    // loading_ holds the ids being compiled right now. If A includes B and B includes A, the list
    // is A, B when A is asked for again, and the inner Load fails instead of recursing forever.
    if (std::find(loading_.begin(), loading_.end(), id) != loading_.end()) {
        error = "template '" + id + "' includes itself";
        return nullptr;
    }
    std::string file;
    Json j;
    if (!ReadSource(defined_, id, file, j, error)) return nullptr;
    // Pushed only after the source was read, so the early returns above need no matching pop. From
    // here to pop_back there must be no return, or the id would be reported as including itself
    // from then on.
    loading_.push_back(id);
    std::vector<PendingPaths> pending;
    // A template included by another collects its paths in its own list and checks them against
    // its own root; the outer list is restored afterwards for the rest of the outer compile.
    auto* savedPending = g_pendingPaths;
    g_pendingPaths = &pending;
    std::vector<std::string> errors;
    auto node = CompileNode(j, file, "", errors, 0);
    g_pendingPaths = savedPending;
    loading_.pop_back();
    if (node)
        for (const auto& pp : pending)
            ValidatePaths(*node, pp.paths, file, errors, nullptr);
    if (!errors.empty() || !node) {
        error = errors.empty() ? file + ": cannot compile" : errors.front();
        return nullptr;
    }
    templates_[id] = node;
    return node;
}

// Works like Load, with a list of roots in place of one node. Cycles need no check here, because
// an entity can include templates but not scenes, and those go through Load.
std::shared_ptr<const SceneDefinition> TemplateLibrary::LoadScene(const std::string& id,
                                                                  std::string& error) {
    if (auto it = scenes_.find(id); it != scenes_.end()) return it->second;
    std::string file;
    Json j;
    if (!ReadSource(definedScenes_, id, file, j, error)) return nullptr;
    if (!j.is_object() || !j.contains("entities") || !j["entities"].is_array()) {
        error = file + ": a scene is {\"entities\": [...]}";
        return nullptr;
    }
    // Stray members are refused, so a misspelt key fails the load instead of being ignored.
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "entities") {
            error = file + ": " + it.key() + ": unknown scene member";
            return nullptr;
        }
    }
    auto scene = std::make_shared<SceneDefinition>();
    scene->file = file;
    std::vector<PendingPaths> pending;
    auto* savedPending = g_pendingPaths;
    g_pendingPaths = &pending;
    std::vector<std::string> errors;
    const Json& ents = j["entities"];
    for (size_t i = 0; i < ents.size(); ++i) {
        auto n = CompileNode(ents[i], file, "entities[" + std::to_string(i) + "]", errors, 0);
        if (n) scene->roots.push_back(std::move(n));
    }
    g_pendingPaths = savedPending;
    for (const auto& pp : pending) {
        // Paths written inside a template instance resolve in that template; the rest in the scene.
        TemplateNode dummy;
        // The dummy only fills the reference parameter; with scene roots given, ValidatePaths does
        // not look at it.
        ValidatePaths(dummy, pp.paths, file, errors, &scene->roots);
    }
    if (!errors.empty()) {
        error = errors.front();
        return nullptr;
    }
    scenes_[id] = scene;
    return scene;
}

// ---- instantiating --------------------------------------------------------------------------

namespace {

// Finds the entity a path means in live trees. With sceneRoots set, the first segment names a root
// entity; otherwise paths start at root. ownRoots gives the list a home when no caller keeps one,
// as in copying.
struct Scope : IRefResolver {
    Entity* root = nullptr;                      // template scope
    std::vector<Entity*>* sceneRoots = nullptr;  // scene scope
    std::vector<Entity*> ownRoots;
    Entity* ResolvePath(const std::string& path) override {
        if (sceneRoots) {
            std::string rest = path.substr(1);
            std::string first = rest.substr(0, rest.find('/'));
            for (Entity* r : *sceneRoots) {
                if (r->name != first) continue;
                // For "#Gate" nothing is left after the first segment, so the root is the answer.
                // For "#Gate/Door" the search goes on with "Door", and when it fails the next root
                // of the same name is tried.
                if (first.size() >= rest.size()) return r;
                if (Transform* t = r->transform().Find(rest.substr(first.size() + 1)))
                    return &t->entity();
            }
            return nullptr;
        }
        if (path == "#") return root;
        Transform* t = root->transform().Find(std::string_view(path).substr(1));
        return t ? &t->entity() : nullptr;
    }
};

// Copies resolve references into the copy where they pointed into the original.
struct CloneScope : IRefResolver {
    IRefResolver* inner = nullptr;
    const Entity* original = nullptr;
    Entity* clone = nullptr;
    // Resolves through inner, then climbs from the result towards the top, noting names. If the
    // climb meets the original, the names are replayed in reverse under the clone: a result at
    // Frame/Lock below the original gives "Lock", "Frame", and the copy is searched for Frame,
    // then Lock. A result outside the original is returned unchanged, and a name the copy lacks
    // gives null.
    Entity* ResolvePath(const std::string& path) override {
        Entity* e = inner->ResolvePath(path);
        if (!e) return nullptr;
        std::vector<std::string> rel;
        for (const Entity* x = e; x; x = x->transform().parentEntity()) {
            if (x == original) {
                Transform* t = &clone->transform();
                for (auto it = rel.rbegin(); it != rel.rend() && t; ++it)
                    t = t->Find(*it);
                return t ? &t->entity() : nullptr;
            }
            rel.push_back(x->name);
        }
        return e;
    }
};

// A field to be read after building. The item owns nothing: value and file point into the template
// node and resolver into a scope, so both must stay alive until ResolveDeferred is done.
struct DeferredItem {
    Component* component;
    const ComponentInfo* info;
    const void* fieldDef;
    const Json* value;
    IRefResolver* resolver;
    const std::string* file;
};

// State of one build. It owns the template scopes that the deferred items point to, so it has to
// outlive their resolving.
struct BuildContext {
    Engine& engine;
    std::vector<std::unique_ptr<IRefResolver>> scopes;
    std::vector<DeferredItem> deferred;
    std::vector<Entity*>* sceneRoots = nullptr;
};

// Creates the entity for a node and then its children. A null scope means the node starts a
// template of its own, whose paths begin at the new entity; otherwise paths resolve in the scope
// passed in. Nothing is placed in the engine here; the caller does that once references are
// resolved.
Entity* Build(BuildContext& bc, const std::shared_ptr<const TemplateNode>& node, Entity* parent,
              IRefResolver* scope) {
    const TemplateNode& n = *node;
    Entity* e = nullptr;
    if (n.instanceOf) {
        // The template is built first with a null scope, so that its own paths stay inside it. The
        // values, references and children written on the instance come afterwards and use the
        // outer scope.
        e = Build(bc, n.instanceOf, parent, nullptr);
        if (n.overrides.name) e->name = n.name;
        if (n.overrides.tag) e->tag = n.tag;
        if (n.overrides.layer) e->layer = n.layer;
        if (n.overrides.active) e->SetActive(n.active);
        if (n.overrides.position) e->transform().localPosition = n.position;
        if (n.overrides.rotation) e->transform().localRotation = n.rotation;
        if (n.overrides.scale) e->transform().localScale = n.scale;
        for (const auto& comp : n.components) {
            Component* target = nullptr;
            // With several components of the same type, the first one receives the values.
            for (const auto& c : e->components())
                if (c->info() == comp.info) {
                    target = c.get();
                    break;
                }
            if (!target) continue;
            // The template's own setters have already run on this component, so the instance's
            // values win. The same holds for deferred values: the template's were queued earlier
            // and are read earlier.
            for (const auto& s : comp.setters)
                s(*target);
            for (const auto& d : comp.deferred)
                bc.deferred.push_back({target, comp.info, d.fieldDef, &d.value, scope, &n.file});
        }
        for (const auto& ch : n.children)
            Build(bc, ch, e, scope);
        // Replaces the source recorded by the inner Build, so that a copy of this entity is
        // rebuilt with the overrides and not from the bare template.
        e->SetSource(node, scope ? static_cast<Scope*>(scope)->root : nullptr);
    } else {
        e = bc.engine.NewEntity(n.name, parent);
        e->tag = n.tag;
        e->layer = n.layer;
        e->SetActive(n.active);  // not placed yet: only the flag changes
        e->transform().localPosition = n.position;
        e->transform().localRotation = n.rotation;
        e->transform().localScale = n.scale;
        if (!scope) {
            auto s = std::make_unique<Scope>();
            s->root = e;
            scope = s.get();
            bc.scopes.push_back(std::move(s));
        }
        for (const auto& comp : n.components) {
            auto c = comp.info->create();
            // Taken before ownership moves to the entity: the deferred items need a pointer to the
            // component, and moving the unique_ptr does not move the object.
            Component* raw = c.get();
            // The setters run before attaching, so the entity receives a component that already
            // has its plain values.
            for (const auto& s : comp.setters)
                s(*raw);
            for (const auto& d : comp.deferred)
                bc.deferred.push_back({raw, comp.info, d.fieldDef, &d.value, scope, &n.file});
            e->AttachFromTemplate(std::move(c), comp.enabled);
        }
        for (const auto& ch : n.children)
            Build(bc, ch, e, scope);
        e->SetSource(node, static_cast<Scope*>(scope)->root);
    }
    return e;
}

// Each field gets a fresh context with its own file and resolver. A failing field is logged and
// the rest are still read; errors may be null.
void ResolveDeferred(BuildContext& bc, std::vector<std::string>* errors) {
    for (const auto& d : bc.deferred) {
        ReadContext ctx(ReadContext::Mode::Strict, *d.file);
        ctx.resolver = d.resolver;
        d.info->readDeferred(*d.component, d.fieldDef, *d.value, ctx);
        for (const auto& err : ctx.errors) {
            Log::Error(err);
            if (errors) errors->push_back(err);
        }
    }
}

}  // namespace

// A null position or rotation keeps the one from the template. The references and the pose are
// settled before Place hands the tree to the engine.
Entity* InstantiateNode(Engine& engine, const std::shared_ptr<const TemplateNode>& node,
                        Entity* parent, const Vector3* position, const Quaternion* rotation,
                        std::vector<std::string>* errors) {
    BuildContext bc{engine, {}, {}, nullptr};
    Entity* e = Build(bc, node, parent, nullptr);
    if (position) e->transform().SetPosition(*position);
    if (rotation) e->transform().SetRotation(*rotation);
    ResolveDeferred(bc, errors);
    engine.Place(e);
    return e;
}

// All roots are built before references are resolved, so an entity may refer to another root
// listed after it. The result is false when errors grew during this call; without a list it is
// true whatever was logged.
bool BuildScene(Engine& engine, const SceneDefinition& scene, std::vector<std::string>* errors) {
    std::vector<Entity*> roots;
    BuildContext bc{engine, {}, {}, &roots};
    auto sceneScope = std::make_unique<Scope>();
    // The scope keeps a pointer to the vector and not to its elements, so it sees the roots added
    // below even if the vector reallocates.
    sceneScope->sceneRoots = &roots;
    for (const auto& r : scene.roots)
        roots.push_back(Build(bc, r, nullptr, sceneScope.get()));
    size_t before = errors ? errors->size() : 0;
    ResolveDeferred(bc, errors);
    for (Entity* r : roots)
        engine.Place(r);
    return !errors || errors->size() == before;
}

// Returns null, and logs the reason, when the template cannot be loaded; without a current engine
// it returns null silently.
Entity* Instantiate(const std::string& templateId, Vector3 position, Quaternion rotation,
                    Entity* parent) {
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    std::string err;
    auto node = TemplateLibrary::Get().Load(templateId, err);
    if (!node) {
        Log::Error("cannot instantiate '" + templateId + "': " + err);
        return nullptr;
    }
    return InstantiateNode(*engine, node, parent, &position, &rotation);
}

Entity* Instantiate(const TemplateRef& ref, Vector3 position, Quaternion rotation, Entity* parent) {
    if (ref.empty()) {
        Log::Error("cannot instantiate an empty template reference");
        return nullptr;
    }
    return Instantiate(ref.id, position, rotation, parent);
}

Entity* Instantiate(const Entity* original, Vector3 position, Quaternion rotation, Entity* parent) {
    Entity* e = Instantiate(original, parent);
    if (e) {
        e->transform().SetPosition(position);
        e->transform().SetRotation(rotation);
    }
    return e;
}

// Rebuilds the entity from the node it came from, so field values changed since then are not
// carried over. Only the local pose of the top entity is taken from the original, which keeps the
// same offset under whatever parent is given.
Entity* Instantiate(const Entity* original, Entity* parent) {
    Engine* engine = Engine::Current();
    if (!engine || !original) return nullptr;
    const auto& node = original->sourceNode();
    if (!node) {
        Log::Error("cannot copy '" + original->name + "': it was not built from a template");
        return nullptr;
    }
    BuildContext bc{*engine, {}, {}, nullptr};
    // Build as a fresh tree, then let references that pointed into the original point into
    // the copy; others keep resolving where the original's did.
    Entity* e = Build(bc, node, parent, nullptr);
    e->transform().localPosition = original->transform().localPosition;
    e->transform().localRotation = original->transform().localRotation;
    e->transform().localScale = original->transform().localScale;
    // Owns the clone resolvers until ResolveDeferred has run; the inner scopes are owned by bc.
    std::vector<std::unique_ptr<IRefResolver>> clones;
    for (auto& d : bc.deferred) {
        auto cs = std::make_unique<CloneScope>();
        cs->original = original;
        cs->clone = e;
        Scope* inner = new Scope();
        if (const Entity* scopeRoot = original->scopeRoot(); scopeRoot) {
            inner->root = const_cast<Entity*>(scopeRoot);
        } else {
            // An entity built directly in a scene has no scope root, so the scene's roots are
            // gathered from the engine. The copy is left out, since it may bear the original's
            // name and be found in its place.
            for (const auto& x : engine->entities())
                if (!x->transform().parentEntity() && x.get() != e)
                    inner->ownRoots.push_back(x.get());
            inner->sceneRoots = &inner->ownRoots;
        }
        bc.scopes.emplace_back(inner);
        cs->inner = inner;
        d.resolver = cs.get();
        clones.push_back(std::move(cs));
    }
    ResolveDeferred(bc, nullptr);
    engine->Place(e);
    return e;
}

// ---- bindings -------------------------------------------------------------------------------

bool Codec<OpBinding>::Read(OpBinding& b, const Json& j, ReadContext& ctx) {
    if (!j.is_object() || !j.contains("target") || !j.contains("op") || !j["op"].is_string()) {
        ctx.Problem("expected {\"target\": \"#Path\", \"op\": \"Name\"}");
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "target" && it.key() != "op" && it.key() != "arg" &&
            it.key() != "component") {
            ReadContext::Scope s(ctx, it.key());
            ctx.Problem("unknown binding member");
            return false;
        }
    }
    {
        ReadContext::Scope s(ctx, "target");
        if (!Codec<Ref<Entity>>::Read(b.target, j["target"], ctx)) return false;
    }
    b.op = j["op"].get<std::string>();
    b.component = j.value("component", std::string());
    // Clears any earlier value, so a binding without "arg" ends up with no argument.
    b.arg = std::monostate{};
    if (j.contains("arg")) {
        const Json& a = j["arg"];
        if (a.is_boolean())
            b.arg = a.get<bool>();
        else if (a.is_number_integer()) {
            // Integers are tested before is_number, which is true for them too: 2 is stored as an
            // int, 2.5 as a float.
            int i = 0;
            if (!JsonToInteger(a, i, ctx)) return false;
            b.arg = i;
        } else if (a.is_number()) {
            float f = 0;
            if (!JsonToFloat(a, f, ctx)) return false;
            b.arg = f;
        } else if (a.is_string())
            b.arg = a.get<std::string>();
        else {
            ctx.Problem("a binding argument is a boolean, number or string");
            return false;
        }
    }
    if (!b.component.empty()) {
        // Naming a component lets the operation be checked from the registry alone, even when no
        // target entity is resolved.
        const ComponentInfo* info = ComponentRegistry::Get().Find(b.component);
        if (!info) {
            ctx.Problem("unknown component '" + b.component + "'");
            return false;
        }
        if (!info->FindOp(b.op)) {
            ctx.Problem("'" + b.op + "' is not an operation of " + b.component);
            return false;
        }
    }
    // Runs only when the target is already resolved. One component has to offer the operation, and
    // it must be of the named type if one was given.
    if (Entity* t = b.target.get()) {
        bool has = false;
        for (const auto& c : t->components()) {
            const ComponentInfo* info = c->info();
            if (info && info->FindOp(b.op) && (b.component.empty() || info->name == b.component))
                has = true;
        }
        if (!has) {
            ctx.Problem("entity '" + t->name + "' has no operation '" + b.op + "'");
            return false;
        }
    }
    return true;
}

// Calls the operation on the first matching component that is not being destroyed, then returns at
// once, so an operation that changes the component list does not upset the loop. overrideArg, if
// given, replaces the stored argument. A missing target returns false silently, while a target
// without a usable operation is logged.
bool OpBinding::Invoke(const OpArg* overrideArg) const {
    Entity* t = target.get();
    if (!t) return false;
    for (const auto& c : t->components()) {
        if (c->isDestroying()) continue;
        const ComponentInfo* info = c->info();
        if (!info || (!component.empty() && info->name != component)) continue;
        if (const OpEntry* op = info->FindOp(this->op)) {
            op->call(*c, overrideArg ? *overrideArg : arg);
            return true;
        }
    }
    Log::Error("binding: '" + t->name + "' has no operation '" + op + "'");
    return false;
}
