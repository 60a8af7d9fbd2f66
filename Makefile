# `make run` and `make test` do all the set-up on a fresh Debian 12 machine.

PACKAGES := g++ cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev \
	nlohmann-json3-dev libssl-dev libarchive-dev libplist-dev libgtest-dev \
	libgmock-dev libbenchmark-dev libicu-dev xdg-utils dbus-daemon libxcb1-dev fonts-inter adwaita-icon-theme xvfb \
	tint2 openbox xdotool chromium firefox-esr sqlite3 qt6-wayland exo-utils xfce4-settings libglib2.0-bin

RELEASE := build/release
DEBUG := build/debug
JOBS := $(shell nproc)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps release debug run test bench clean

all: release

deps:
	@missing=$$(for p in $(PACKAGES); do \
		dpkg-query -W -f='$${db:Status-Status}\n' $$p 2>/dev/null | grep -qx installed || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
		echo "Installing:" $$missing; \
		$(SUDO) apt-get update -q && \
		DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $$missing; \
	fi

$(RELEASE)/build.ninja: | deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARN_WERROR=ON

$(DEBUG)/build.ninja: | deps
	cmake -S . -B $(DEBUG) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARN_WERROR=ON

release: deps $(RELEASE)/build.ninja
	cmake --build $(RELEASE) -j $(JOBS)

debug: deps $(DEBUG)/build.ninja
	cmake --build $(DEBUG) -j $(JOBS)

run: release
	$(RELEASE)/Quarn.app/Contents/MacOS/Quarn

test: release
	cd $(RELEASE) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The benchmarks (bench/), which the default build leaves out; run them by hand.
bench: release
	cmake --build $(RELEASE) -j $(JOBS) --target bench/all

clean:
	rm -rf build
