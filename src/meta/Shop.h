#pragma once
// The shop: gems for real money through the platform's store, and gold, cores and equipment
// for gems, each offer confirmed in a dialog and shown in a success panel.

#include <string>
#include <vector>

#include "core/PlayerData.h"
#include "platform/engine/Api.h"
#include "platform/sdk/PurchaseSdk.h"

class Animator;
class Image;
class Text;
class GUI_Equipment;
class GUI_Menu_Payout;

class ShopManager : public Component, public IPurchaseListener {
public:
    static ShopManager* instance;
    Ref<GUI_Menu_Payout> gemPayout;
    Ref<Component> purchasedItem;
    std::vector<SaveEquipment> recentNewEquipments;
    // What the last real-money purchase did, in words.
    Ref<Text> textResult;

    void Awake() override;
    void OnDestroy() override;
    void OnPurchaseProduct(const Product& targetProduct) override;
    void OnPurchaseProductFail(const Product& product, PurchaseFailureReason reason) override;
};

// A real-money product's button: asks the store for it.
class Shop_GemProduct : public Component {
public:
    std::string productId;
    Ref<Text> textTitle;
    Ref<Text> textPrice;
    void Start() override;
    void DoPurchase();
};

class Shop_Item : public Component {
public:
    enum class Currency { Gold = 0, Gems = 1 };
    Currency costCurrency = Currency::Gems;
    int costQuantity = 0;
    std::string itemName;
    std::string itemID;
    SpriteRef itemIcon;

    bool DoCheckCostFulfill() const;
    virtual void DoConfirmPurchase();
};
VC_ENUM_NAMES(Shop_Item::Currency, "Gold", "Gems");

class Shop_Item_GemForCore : public Shop_Item {
public:
    EquipmentType coreType = EquipmentType::Weapon;
    int corePayout = 0;
    void DoConfirmPurchase() override;
};

class Shop_Item_GemForGold : public Shop_Item {
public:
    Ref<GUI_Menu_Payout> panelGoldPayout;
    int goldPayout = 0;
    void DoConfirmPurchase() override;
};

class Shop_Item_GemForItem : public Shop_Item {
public:
    enum class DropType { Random = 0, Fixed = 1 };
    int payoutQuantity = 1;
    DropType dropType = DropType::Random;
    std::string fixedEquipmentID;
    float randomRareChance = 0;
    float randomEpicChance = 0;
    float randomLegendaryChance = 0;
    void DoConfirmPurchase() override;
    // The rarity a draw w in [0, 1] gives.
    Rarity RarityFor(float w) const;
};
VC_ENUM_NAMES(Shop_Item_GemForItem::DropType, "Random", "Fixed");

class GUI_PurchaseSuccess : public Component {
public:
    Ref<Animator> panelMain;
    Ref<Image> itemIcon;
    Ref<Text> itemName;
    Ref<Entity> panelRecentEquipments;
    std::vector<Ref<GUI_Equipment>> recentEquipmentsIcons;
    void DoShow(Shop_Item& targetItem);
    void DoHide();
};

class GUI_PurchaseConfirmation : public Component {
public:
    Ref<Text> itemName;
    Ref<Image> itemIcon;
    Ref<Image> costCurrencyIcon;
    Ref<Text> costCurrencyQuantity;
    SpriteRef iconGem;
    SpriteRef iconGold;
    Ref<GUI_PurchaseSuccess> purchaseSuccess;
    Ref<Shop_Item> currentItem;
    // Says why a confirm did nothing ("Not enough gems").
    Ref<Text> textResult;

    void DoActivate(Shop_Item& targetItem);
    void DoCheckCostFulfill();
    void ConfirmPurchase();
    void DoDeactivate();
};

// An offer's button: opens the confirmation dialog for the offer on the same entity.
class Shop_OfferButton : public Component {
public:
    Ref<GUI_PurchaseConfirmation> confirmation;
    Ref<Text> textName;
    Ref<Text> textCost;
    void Start() override;
    void DoOpenConfirmation();
};
