# Wraps the commands a newcomer needs. `make run` and `make test` install what is missing first.
JOBS ?= $(shell nproc)
RELEASE := build/release
TEST := build/test

.PHONY: deps build run test clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMONT_TESTS=OFF
	cmake --build $(RELEASE) -j $(JOBS)

# The window, started in examples/ so that it reads the bundled sysunits.dat and path.dat.
run: build
	cd examples && ../$(RELEASE)/app/quillmont

test: deps
	cmake -S . -B $(TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLMONT_SANITIZE=ON
	cmake --build $(TEST) -j $(JOBS)
	cd $(TEST) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf build
