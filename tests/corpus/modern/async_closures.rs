// Async closures, async functions and blocks, `.await` chains.
#![allow(async_fn_in_trait)]
use std::future::Future;

pub async fn apply<F>(f: F) -> u32
where
    F: AsyncFn(u32) -> u32,
{
    f(1).await + f(2).await
}

pub async fn call_once(f: impl AsyncFnOnce() -> String) -> usize {
    f().await.len()
}

pub async fn run() -> u32 {
    let base = 10;
    let add = async |x: u32| -> u32 { x + base };
    let twice = async move |x| x * 2;
    let total = apply(add).await + apply(twice).await;
    let owned = String::from("hi");
    let n = call_once(async move || owned).await;
    total + n as u32
}

pub fn boxed() -> std::pin::Pin<Box<dyn Future<Output = u8> + Send + 'static>> {
    Box::pin(async move {
        let inner = async { 7u8 };
        inner.await
    })
}

pub trait Service {
    async fn call(&self, request: u32) -> u32;
    fn ready(&self) -> impl Future<Output = bool> + Send;
}
