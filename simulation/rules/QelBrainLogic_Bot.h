// The player's preparation state with the built-in bot that plays an empty seat (buying
// experience and cards, deploying and swapping units from its own generator), and the state of an
// eliminated player.
#pragma once

#include <cstdint>

#include "simulation/state/CardInfo.h"
#include "simulation/state/QelAIPureLogicState.h"

class QelBrainData_Player;
class QelContext;
class QelInput;

class QelStateLogic_PlayerIdle : public QelAIPureLogicState {
public:
    // Draws the time of the first bot step (every player, so every generator advances alike).
    void EnterState(QelBrainData& brain) override;
    // A bot takes one step a second from that time on, while the match is still preparing.
    void UpdateState(QelBrainData& brain) override;

    static bool IsBot(const QelBrainData_Player& player);
    // The window the first step is drawn in: w from the preparation just played (5 at the start),
    // kept at least two seconds inside the preparation being entered.
    static QelFloat DecisionWindow(const QelBrainData_Player& player);

    static void BotDecision(QelBrainData_Player& player);
    // Process after a successful Prepare; a refused command changes nothing.
    static bool RunInput(QelContext& context, QelInput& input);
    static void BuyCard(QelBrainData_Player& player);
    static void DeployUnit(QelBrainData_Player& player);
    static int GetCombine(const QelBrainData_Player& player, CardInfo card);
    static bool FindEmptyGridForWarrior(const QelBrainData_Player& player, int16_t& x, int16_t& z);
    static bool FindEmptyGridForAdc(const QelBrainData_Player& player, int16_t& x, int16_t& z);
};

// An eliminated player: its steps only.
class QelStateLogic_PlayerObserve : public QelAIPureLogicState {};

// Gives the player logic these two states (Idle and RunEnd). Idempotent.
void QelRegisterBotStates();
